; A sound: a C major chord that fades out, saved to a file and played.
(setq chord (scale 0.3 (sum (osc 60 2) (osc 64 2) (osc 67 2))))
(setq fade (pwl 0.05 1 2 0))
(setq note (mult chord fade))
(s-save note "chord.wav")
(play note)
; (r) plays it again.
