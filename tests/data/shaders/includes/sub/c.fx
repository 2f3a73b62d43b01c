line c
