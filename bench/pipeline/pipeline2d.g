; The 2D pipeline timed against pipeline_fftw: the same steps and values,
; 5 passes over in.fid (V format); out.h (which must not exist yet) is
; written once, after the last pass.
DIM 2
FOR i = 1 TO 5
  READV in.fid
  EM 5 2
  FT F12
  PHASE 30 -45 F2
  PHASE 20 0 F1
  REAL F12
ENDFOR
WRITEH out.h
