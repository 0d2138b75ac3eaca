Recharge between fixed heads of 20 m
Brisol test job: one layer, confined, 10 m thick
         1         1        11         1         1
 11  0  0  0  0  0  0 18  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
 -1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         0      20.0                              1
   10000.0         1       1.0
