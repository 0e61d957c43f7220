; A plot: a tenth of a second of middle C. SorvIDE opens a plot window.
(s-plot (osc 60 0.1))
