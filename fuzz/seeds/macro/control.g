; control structures, arguments and variables
SET n = $_
SET s = $_
IF ($n > 1) THEN
  PRINT "more"
ELSIF ($n == 1) THEN
  PRINT "one"
ELSE
  PRINT "less"
ENDIF
FOR i = 1 TO 3
  SET t[$i] = ($i * 2)
ENDFOR
SET k = 0
WHILE ($k < 3)
  SET k = ($k + 1)
ENDWHILE
=lab
PRINT ($t[2] // $s)
