; a data set worked on, answers taken from the call line
DIM 1
CHSIZE 32
ONE
ADDNOISE 0.5 -3
ITYPE 1
EM 1
FT
PHASE 10 0
PRINT (VAL1D(3))
DIM 2
CHSIZE 4 8
ZERO
SETVAL 1 2 5
PROJ F1 S
