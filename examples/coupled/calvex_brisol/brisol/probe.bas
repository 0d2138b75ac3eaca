Brisol example: the ground of a 50 m probe, ten layers of 5 m in one column of 20 m x 20 m
Resting water between equal fixed heads, the probe heat of ews.7 from Calvex
        10         1         1         3         4
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         0        -1
         0         1
         0         1
         0         1
         0         1
         0         1
         0         1
         0         1
         0         1
         0        -1
   -999.99
         0      10.0
         0      10.0
         0      10.0
         0      10.0
         0      10.0
         0      10.0
         0      10.0
         0      10.0
         0      10.0
         0      10.0
      10.0        10       1.0
      10.0        10       1.0
      10.0        10       1.0
