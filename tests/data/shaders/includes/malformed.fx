one
#include nothing here
#include ""
two