// Called with a picture script's answer; adds the document's referrer policy: the header's, unless a
// <meta name="referrer"> sets one, the last that does (an unknown value changes nothing).
(function (answer) {
    if (!answer || answer.error)
        return answer;
    var tokens = ["no-referrer", "no-referrer-when-downgrade", "same-origin", "origin", "strict-origin",
                  "origin-when-cross-origin", "strict-origin-when-cross-origin", "unsafe-url"];
    var legacy = { "never": "no-referrer", "default": "strict-origin-when-cross-origin", "always": "unsafe-url",
                   "origin-when-crossorigin": "origin-when-cross-origin" };
    var policy = "";
    var header = window.webpixReferrerPolicyHeader;
    if (typeof header === "string") {
        header.split(",").forEach(function (token) {
            token = token.trim().toLowerCase();
            if (tokens.indexOf(token) >= 0)
                policy = token;
        });
    }
    var metas = document.getElementsByTagName("meta");
    for (var i = 0; i < metas.length; ++i) {
        if (String(metas[i].getAttribute("name") || "").toLowerCase() !== "referrer")
            continue;
        var value = String(metas[i].getAttribute("content") || "").trim().toLowerCase();
        if (Object.prototype.hasOwnProperty.call(legacy, value))
            value = legacy[value];
        if (tokens.indexOf(value) >= 0)
            policy = value;
    }
    answer.referrerPolicy = policy;
    return answer;
})
