// The product's own names that the two windows show.
#pragma once

namespace product {

// Ends the main window's caption and hosts the product's web page.
inline constexpr const char* WebHost = "www.example.org";
inline constexpr const char* WebPagePath = "/article.asp?id=38";

} // namespace product
