C     ORBIT: a small body circling a central mass, integrated with the
C     semi-implicit Euler method; prints the radius every few steps.
      PROGRAM ORBIT
      INTEGER NSTEP, I, K
      REAL X, Y, VX, VY, R, DT, RMIN, RMAX
      X = 1.0
      Y = 0.0
      VX = 0.0
      VY = 1.0
      DT = 0.01
      NSTEP = 700
      RMIN = 1.0E30
      RMAX = 0.0
      WRITE (6, 5)
    5 FORMAT (' STEP', 6X, 'X', 9X, 'Y', 9X, 'R')
      DO 20 I = 1, NSTEP
         R = SQRT(X*X + Y*Y)
         IF (R .LE. 0.0) GO TO 90
         VX = VX - DT*X/R**3
         VY = VY - DT*Y/R**3
         X = X + DT*VX
         Y = Y + DT*VY
         RMIN = MIN(RMIN, R)
         RMAX = MAX(RMAX, R)
      IF (MOD(I, 100) .NE. 0 .AND. I .NE. 1 .AND. I .LT. NSTEP) GO TO 20
         WRITE (6, 6) I, X, Y, R
    6    FORMAT (1X, I4, 3F10.4)
   20 CONTINUE
      K = 1
      IF (RMAX - RMIN .GT. 0.1) K = 2
      GO TO (30, 40), K
   30 WRITE (6, 7) RMIN, RMAX
    7 FORMAT (' NEARLY CIRCULAR: R FROM ', F6.3, ' TO ', F6.3)
      GO TO 99
   40 WRITE (6, 8) RMIN, RMAX
    8 FORMAT (' ECCENTRIC: R FROM ', F6.3, ' TO ', F6.3)
      GO TO 99
   90 WRITE (6, *) 'BODY FELL INTO THE CENTRE'
   99 END
