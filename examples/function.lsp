; Functions: a pitch name to a MIDI step and a frequency.
(defun step-of (name &optional (octave 4))
  (let ((offsets '((c 0) (d 2) (e 4) (f 5) (g 7) (a 9) (b 11))))
    (+ (* 12 (1+ octave)) (cadr (assoc name offsets)))))

(defun hz (step)
  (* 440.0 (expt 2.0 (/ (- step 69) 12.0))))

(format t "~a~%" (step-of 'a))                  ; 69
(format t "~a~%" (hz (step-of 'a)))             ; 440.0
(format t "~a~%" (mapcar #'step-of '(c e g)))   ; (60 64 67)
