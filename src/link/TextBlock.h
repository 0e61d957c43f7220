#pragma once

#include <memory>

namespace sorvide::link {

// A block of text the reader writes the lines it reads into. The pieces that
// carry its lines and the pane's lines that keep them share it; it goes once
// none is left.
using TextBlock = std::shared_ptr<char16_t[]>;

} // namespace sorvide::link
