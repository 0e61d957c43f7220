#pragma once

// A corpus of real Lisp source, gathered at run time from the Common Lisp
// sources that Debian packages install (sbcl-source, cl-alexandria, cl-ppcre,
// cl-asdf, ecl). Nothing of it is kept in the repository.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct LispCorpus {
    std::string bytes;
    std::string origin; // which packages and how much of each, for the report
};

// Concatenates the installed .lisp, .lsp and .cl files, in path order, until
// at least `targetBytes` are gathered. Returns an empty corpus when none are
// installed.
LispCorpus buildLispCorpus(std::size_t targetBytes);

// The lines of `text`, split at LF, without the LF.
std::vector<std::string_view> splitLines(std::string_view text);
