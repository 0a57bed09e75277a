; The 1D pipeline 1000 times on the first block of in1d.fid; out1d.h is
; written once, after the loop.
DIM 1
FOR i = 1 TO 1000
  READV in1d.fid
  EM 2
  FT
  PHASE 30 -45
  REAL
ENDFOR
WRITEH out1d.h
