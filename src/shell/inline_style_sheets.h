#pragma once
// The page document with its style sheets written into it. The desktop window hands the page's
// document to the web view in one piece, while every file the page asks for comes through the
// custom scheme, which WebKit reads a few kilobytes per turn of the main loop: a sheet written
// into the document is one file fewer on the way to the page's first frame.

#include <functional>
#include <optional>
#include <string>

namespace korvane {

// Reads a file of the interface by its request path ("/assets/x.css"); nothing when there is none.
using InterfaceFileReader = std::function<std::optional<std::string>(const std::string& path)>;

// `page` with each `<link rel="stylesheet">` whose address is a path on the page's own origin
// replaced by a `<style>` element holding the sheet `read` answers for that path, in the same
// place, so the cascade keeps its order. A link is left as it is when the sheet is missing, when
// it holds a `</style` (it would end the element early), or when it names another file by a
// relative address or through `@import` (written into the page, such an address would be read
// against the page's folder instead of the sheet's).
std::string inline_style_sheets(std::string page, const InterfaceFileReader& read);

}  // namespace korvane
