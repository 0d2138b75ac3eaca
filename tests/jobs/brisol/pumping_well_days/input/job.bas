The pumping-well job in days
Brisol test job: one layer, confined, 10 m thick
         1         1        11         1         4
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         1         1(11I3)                       3
 -1  1  1  1  1  1  1  1  1  1 -1
   -999.99
         0      20.0                              1
0.11574074         1       1.0
