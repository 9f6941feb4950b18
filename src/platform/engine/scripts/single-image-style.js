// The body's scroll attribute first, then border, border style, margin, padding and overflow of its style.
(function () {
    var body = document.body;
    if (!body)
        return "nobody";
    body.setAttribute("scroll", "no");
    body.style.border = "0";
    body.style.borderStyle = "none";
    body.style.margin = "0";
    body.style.padding = "0";
    body.style.overflow = "hidden";
    return "ok";
})()
