// Gives the shared precompiled header of the test programs a target to live in.
int main() { return 0; }
