/*
 * Gathers installed Lisp source into one string of bytes, with a line saying where it came from,
 * and cuts such text into lines. The builder goes through the source trees in list order, keeps
 * the files with a Lisp extension, sorts them by path and appends whole files until the target is
 * reached. The lines handed out are views into the caller's text, so that text must outlive them
 * and stay unchanged.
 */
#include "LispCorpus.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct Source {
    fs::path root;
    std::string package;
};

std::vector<Source> sources() {
    std::vector<Source> sources = {
        {"/usr/share/sbcl-source", "sbcl-source"},
        {"/usr/share/common-lisp/source/alexandria", "cl-alexandria"},
        {"/usr/share/common-lisp/source/cl-ppcre", "cl-ppcre"},
        {"/usr/share/common-lisp/source/cl-asdf", "cl-asdf"},
    };
    // With an error code, a missing directory gives an empty loop instead of an exception.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/usr/lib/x86_64-linux-gnu", error)) {
        if (entry.path().filename().string().starts_with("ecl-")) {
            sources.push_back({entry.path(), "ecl"});
        }
    }
    return sources;
}

bool isLispSource(const fs::path& path) {
    const std::string extension = path.extension().string();
    return extension == ".lisp" || extension == ".lsp" || extension == ".cl";
}

} // namespace

LispCorpus buildLispCorpus(std::size_t targetBytes) {
    LispCorpus corpus;
    std::ostringstream origin;
    for (const Source& source : sources()) {
        std::vector<fs::path> files;
        std::error_code error;
        // A tree that isn't installed ends the loop at once. A failed step also ends the walk of
        // that tree, and the files found so far are kept.
        for (auto it = fs::recursive_directory_iterator(source.root, error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_regular_file(error) && isLispSource(it->path())) {
                files.push_back(it->path());
            }
        }
        // Directory iteration has no set order; sorting makes the choice of files repeatable.
        std::sort(files.begin(), files.end());
        std::size_t taken = 0;
        std::size_t bytes = 0;
        for (const fs::path& file : files) {
            // Tested before each file, so the last one is taken whole and the corpus can exceed
            // the target.
            if (corpus.bytes.size() >= targetBytes) {
                break;
            }
            std::ifstream in(file, std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(in), {}};
            corpus.bytes += content;
            // Keeps the last line of one file from running into the first of the next. The added
            // LF is in the corpus but not in the byte count reported for the package.
            if (!content.empty() && content.back() != '\n') {
                corpus.bytes += '\n';
            }
            ++taken;
            bytes += content.size();
        }
        if (taken > 0) {
            origin << (origin.tellp() > 0 ? ", " : "") << source.package << " (" << taken
                   << " files, " << bytes << " bytes under " << source.root.string() << ")";
        }
    }
    corpus.origin = origin.str();
    return corpus;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        // The min turns "not found" into the end of the text, so a last line without LF is still
        // returned. "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a", since start is then 2,
        // the size of the text.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
