Brisol example: one layer, one row of three cells
Water at rest between two equal fixed heads
         1         1         3         1         4
 11  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(3I3)                        3
 -1  1 -1
   -999.99
         0      10.0
       2.0         2       1.0
