#pragma once

// Page addresses as people type and paste them, with characters a strict parser refuses, and what the server sees of
// each: the browser's tolerant reading, which the address box, --batch and --from all follow.
struct TypedAddress
{
    const char* typed; // after "http://127.0.0.1:<port>"
    const char* route; // the path and query the server sees, decoded
};

inline constexpr TypedAddress kTypedAddresses[] = {
    {"/fonts.html?family=Roboto|Open+Sans", "/fonts.html?family=Roboto|Open+Sans"},
    {"/p{1}.html", "/p{1}.html"},
    {"/page.html?x={\"a\":1}", "/page.html?x={\"a\":1}"},
    {"/page.html?v=2^10", "/page.html?v=2^10"},
    {"/page.html?tag=<b>", "/page.html?tag=<b>"},
    {"/page.html?q=two words", "/page.html?q=two words"},
    {"/page.html?d=100%", "/page.html?d=100%"},
    {"/a|b^c.html", "/a|b^c.html"},
};
