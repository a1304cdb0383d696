// The pull reader of XML behind the newer workbook's sheet and shared strings: the events of a
// part, text and entities across the pieces the part arrives in, and malformed XML refused.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sheet/xml_pull.h"

namespace kelvara::sheet::detail {
namespace {

// The events of `xml`, fed `piece` bytes at a time, as "<name a=v>", "text", "</name>".
std::string events(const std::string& xml, std::size_t piece = 3) {
    std::size_t at = 0;
    XmlPull x(
        [&](char* out, std::size_t n) {
            const std::size_t take = std::min({n, piece, xml.size() - at});
            xml.copy(out, take, at);
            at += take;
            return take;
        },
        [](const std::string& what) { throw std::runtime_error(what); });
    x.keep_text(1000);
    std::string out;
    for (XmlPull::Event e; (e = x.next()) != XmlPull::Event::Done;) {
        if (e == XmlPull::Event::Start)
            out += "<" + std::string(x.name()) +
                   (x.attribute("r").empty() ? "" : " r=" + std::string(x.attribute("r"))) + ">";
        else if (e == XmlPull::Event::End)
            out += "</" + std::string(x.name()) + ">";
        else
            out += "[" + x.text() + "]";
    }
    return out;
}

TEST(XmlPull, EventsTextAndEntitiesAcrossPieces) {
    EXPECT_EQ(
        events("\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><x:a xmlns:x=\"u\"><b r='A&amp;1'/>"
               "t&lt;1&#x0E01;&#3585;\r\nz<![CDATA[<]]]]>!]]></x:a>"),
        "<a><b r=A&1></b>[t<1กก\nz][<]]][!]]>]</a>");
    for (std::size_t piece : {1, 2, 7, 4096})
        EXPECT_EQ(events("<a>x&quot;y<c r=\"1\">q</c></a>", piece), "<a>[x\"y]<c r=1>[q]</c></a>");
}

TEST(XmlPull, MalformedXmlIsRefused) {
    for (const char* bad :
         {"", "<a>", "<a></b>", "<a><b></a></b>", "<a/><b/>", "<!DOCTYPE a><a/>", "<a r=1/>",
          "<a r=\"1/>", "<a>&#0;</a>", "<a>&#xD800;</a>", "<a><!-- x</a>", "<a><![CDATA[x</a>"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(events(bad), std::runtime_error);
    }
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    EXPECT_THROW(events(deep), std::runtime_error);
}

}  // namespace
}  // namespace kelvara::sheet::detail
