Brisol test job: one closed cell of 1 m3
Resting water held at its head, cooled by a heat well
         1         1         1         1         4
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         0        -1
   -999.99
         0      10.0
     120.0       600       1.0
