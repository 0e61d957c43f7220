#pragma once

#include <QByteArray>

// Sorvane source of about `bytes` bytes: definitions, comments, strings and
// numbers in LF lines, as a long composition file would hold.
inline QByteArray sampleSource(qsizetype bytes) {
    static const char* const lines[] = {
        "; a melody in four voices, tempo 96\n",
        "(defun voice (pitch dur &key (vel 100))\n",
        "  (let ((env (pwl 0.01 1.0 0.2 0.6 dur 0)))\n",
        "    (mult env (osc (hz-to-step pitch) dur *table*))))\n",
        "(setf *score* '((0 1 (voice 440.0 0.5)) (1 1 (voice 523.25 0.5 :vel 80))))\n",
        "(play (seq (voice 261.63 1.0) (voice 329.63 1.0) \"coda\" #'sim))\n",
        "\n",
    };
    QByteArray text;
    text.reserve(bytes + 128);
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text += lines[i % (sizeof lines / sizeof *lines)];
    return text;
}
