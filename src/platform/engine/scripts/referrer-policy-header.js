// Asks the page's server once more for the document's headers, for the Referrer-Policy header, which scripts cannot
// read otherwise. Runs in the program's world as the document is created, so that the answer is in long before the
// page has loaded; it stays in that world's window, out of the page's reach.
(function () {
    if (location.protocol !== "http:" && location.protocol !== "https:")
        return;
    fetch(location.href, { method: "HEAD", credentials: "same-origin" }).then(function (response) {
        window.webpixReferrerPolicyHeader = response.headers.get("Referrer-Policy") || "";
    }, function () {});
})();
