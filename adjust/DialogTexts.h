// How the adjustment dialogs reach the current language's texts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tessel {

// The text of a language-file key.
using TTextLookup = std::function<std::string(std::string_view)>;

} // namespace tessel
