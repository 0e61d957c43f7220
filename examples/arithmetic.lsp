; Arithmetic: integers, reals and the usual functions.
; Load with (load "examples/arithmetic.lsp").
(print (+ 1 2 3))            ; 6
(print (/ 7 2))              ; 3: integers divide to an integer
(print (/ 7.0 2))            ; 3.5
(print (expt 2 16))          ; 65536
(print (sqrt 2.0))
(print (list (truncate 2.7) (round 2.7) (float 1)))
(format t "~a semitones make an octave~%" (* 2 6))
