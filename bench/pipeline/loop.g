; A FOR loop with one SET and one expression, 100000 times.
FOR i = 1 TO 100000
  SET x = ($i*2+1)
ENDFOR
