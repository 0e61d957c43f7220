; A short piece: a melody with envelopes over a bass line, a filter sweep
; on a pad, and reverberation, saved as a stereo WAV file and played.

; One note of the melody: a band-limited saw and a plucked string under an
; envelope. Its length comes from the stretch it is evaluated in.
(defun lead (p)
  (mult (env 0.02 0.08 0.15 1 0.7)
        (sum (scale 0.5 (lowpass2 (osc-saw p) 3000))
             (scale 0.4 (pluck (+ p 12))))))

; One note of the bass: a pulse wave, an octave and more below.
(defun bass (p)
  (mult (env 0.01 0.2 0.1 1 0.5)
        (lp (osc-pulse p 1 0.3) 600)))

; A score is a list of (time duration expression) events.
(defun melody-score ()
  (let ((pitches '(72 74 76 79 77 76 74 72 74 76 77 79 81 79 77 76))
        (score nil)
        (time 0))
    (dolist (p pitches)
      (setq score (cons (list time 0.45 (list 'lead p)) score))
      (setq time (+ time 0.5)))
    (reverse score)))

(defun bass-score ()
  (let ((roots '(48 43 45 41 48 43 41 43))
        (score nil)
        (time 0))
    (dolist (p roots)
      (setq score (cons (list time 0.9 (list 'bass p)) score))
      (setq time (+ time 1)))
    (reverse score)))

; A pad of noise and saws under a lowpass whose cutoff sweeps up and down.
(defun pad ()
  (mult (pwl 1 1 7 1 8)
        (lowpass4 (sum (scale 0.3 (osc-saw 60 8)) (scale 0.3 (osc-saw 64 8))
                       (scale 0.3 (osc-saw 67 8)) (scale 0.05 (noise 8 1)))
                  (pwl 0 300 4 4000 8 300 8))))

; Reverberation: four combs in parallel, then two allpasses in series.
(defun reverb (s time)
  (let ((wet (sum (comb s 34.7 time) (comb s 31.1 time)
                  (comb s 29.3 time) (comb s 26.9 time))))
    (alpass (alpass (scale 0.15 wet) 0.1 200) 0.1 590)))

(setq dry
  (sum (pan (timed-seq (melody-score)) 0.35)
       (pan (timed-seq (bass-score)) 0.6)
       (pan (scale 0.5 (pad)) (sum 0.5 (scale 0.4 (hzosc 0.25 8))))))

; A second of silence at the end lets the reverberation ring out.
(setq piece (sum dry (reverb (seq dry (const 0 1)) 2)))

(s-save piece "piece.wav" :normalize t)
(play piece)
