Brisol example: a pumping well between two fixed heads of 20 m
One layer, one row of eleven 100 m cells, confined, steady, seconds
         1         1        11         1         1
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
 -1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         0      20.0                             1
    1.0E+4         1       1.0
