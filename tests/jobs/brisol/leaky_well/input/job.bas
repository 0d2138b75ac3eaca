Leaky layer: a well in a confined layer under a fixed layer (Hantush)
Brisol test job: two layers, the upper one fixed, seconds
         2       101       101         1         1
 11 12  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0  0
         0         0
         0        -1
         0         1
   -999.99
         0      20.0                            -1
         0      20.0                            -1
 1000000.0        20      1.20
