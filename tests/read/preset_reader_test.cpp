/*
 * Tests how settings get from an XMP preset into PresetParams, from the lowest layer up. First
 * comes get_attr, which finds one setting's text, then parse_xmp_params on documents held in
 * memory, then load_xmp_params on files in a scratch folder, and last parse_curve_points on bare
 * curve texts. Most tests walk a local table whose label or text identifies the failing row. An
 * optional that is empty stands for a setting that must come out absent, while failures of a whole
 * preset are expected as a thrown Error.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.hpp"
#include "read/xmp_lookup.hpp"
#include "sorvane/engine.hpp"
#include "style_test_support.hpp"

// Designated initializers name only the curve slots and band components a case sets.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace sorvane {
namespace {

using style_testing::ScratchFolder;

// These are macros and not constants so that the compiler can join them with the neighbouring
// string literals.
#define CRS_NS "http://ns.adobe.com/camera-raw-settings/1.0/"
#define RDF_NS "http://www.w3.org/1999/02/22-rdf-syntax-ns#"
#define NS_DECLS "xmlns:crs=\"" CRS_NS "\" xmlns:rdf=\"" RDF_NS "\""

// A preset whose first rdf:Description carries the attributes and holds the body.
std::string preset(std::string_view attributes, std::string_view body = "") {
    // Both arguments are pasted in without escaping, so callers pass attributes and markup that
    // are already valid XML. The description has separate start and end tags even when the body is
    // empty.
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           "\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF " NS_DECLS
           ">\n"
           "<rdf:Description rdf:about=\"\" " +
           std::string(attributes) + ">" + std::string(body) +
           "</rdf:Description>\n</rdf:RDF></x:xmpmeta>\n";
}

// ---------------------------------------------------------------------------
// get_attr on a settings element <d>, with crs:A elements before and after it
// that the lookup must never reach.

struct DocFree {
    // xmlFreeDoc releases the whole tree, so node pointers taken from a document are valid only
    // while its owner lives.
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// Searches the given node, its later siblings and all their descendants, and returns null when
// nothing matches or the node itself is null.
const xmlNode* first_element_named(const xmlNode* node, std::string_view name) {
    for (; node != nullptr; node = node->next) {
        // An element without a prefix or default namespace has a null ns, which keeps crs: and
        // rdf: elements from matching.
        if (node->type == XML_ELEMENT_NODE && node->ns == nullptr &&
            name == reinterpret_cast<const char*>(node->name)) {
            return node;
        }
        // Going into the children before moving to the next sibling gives document order.
        if (const xmlNode* found = first_element_named(node->children, name)) {
            return found;
        }
    }
    return nullptr;
}

// One lookup of the setting A, described by what is placed on and inside <d>.
struct LookupCase {
    const char* label;
    std::string_view attributes;  // on <d>
    std::string_view body;        // inside <d>
    // Empty means not found, which differs from an empty string: that is a setting found with no
    // text.
    std::optional<std::string> expected;
};

// An element's own text is what stands before its first child element, so " own <x>child</x> tail"
// gives " own ". The first matching element decides even if it has no such text: with <rdf:Seq>
// directly inside it the result is absent and a later crs:A is not consulted. Indentation before
// <rdf:Seq> does count as text and is returned as it stands. The curve slot tests further down
// depend on this difference.
const LookupCase kLookupCases[] = {
    {"attribute before element", R"( crs:A="attr")", "<crs:A>elem</crs:A>", "attr"},
    {"empty attribute is returned", R"( crs:A="")", "<crs:A>elem</crs:A>", ""},
    {"element text", "", "<crs:A>elem</crs:A>", "elem"},
    {"own text only", "", "<crs:A> own <x>child</x> tail</crs:A>", " own "},
    {"whitespace-only own text counts", "",
     "<crs:A>\n   <rdf:Seq><rdf:li>1</rdf:li></rdf:Seq>\n  </crs:A>", "\n   "},
    {"first element without own text decides", "",
     "<crs:A><rdf:Seq><rdf:li>1</rdf:li></rdf:Seq></crs:A><crs:A>later</crs:A>", std::nullopt},
    {"empty first element decides", "", "<crs:A/><crs:A>later</crs:A>", std::nullopt},
    {"document order, not depth", "", "<p><q><crs:A>deep</crs:A></q></p><crs:A>shallow</crs:A>",
     "deep"},
    {"search continues after a subtree", "", "<p><q><r/></q></p><s/><crs:A>after</crs:A>", "after"},
    {"comments skipped, CDATA kept", "", "<crs:A>1<!-- c -->2<![CDATA[3]]></crs:A>", "123"},
    {"character references", R"( crs:B="&lt;&#65;&gt;")", "<crs:A>a &amp; b&#x41;</crs:A>",
     "a & bA"},
    {"namespace by URI: other prefix", " xmlns:c=\"" CRS_NS "\" c:A=\"other prefix\"", "",
     "other prefix"},
    {"namespace by URI: default namespace", "", "<A xmlns=\"" CRS_NS "\">default</A>", "default"},
    {"crs prefix bound to another URI", R"( xmlns:crs="http://example.com/other/" crs:A="x")",
     "<crs:A>y</crs:A>", std::nullopt},
    {"attribute without namespace", R"( A="x")", "<A>y</A>", std::nullopt},
    {"other namespace and other names", R"( rdf:A="x")", "<rdf:A>y</rdf:A><crs:a>z</crs:a>",
     std::nullopt},
    {"nothing", "", "", std::nullopt},
};

TEST(GetAttr, LookupRules) {
    for (const LookupCase& c : kLookupCases) {
        // The outer elements carry text of their own, so in the rows that expect nothing, a search
        // that left <d> would show up as "before" or "after".
        const std::string xml = "<r " NS_DECLS "><crs:A>before</crs:A><d" +
                                std::string(c.attributes) + ">" + std::string(c.body) +
                                "</d><crs:A>after</crs:A></r>";
        // No option merges CDATA into text, so "1", the comment, "2" and the CDATA "3" reach
        // get_attr as separate nodes that it has to join to "123". XML_PARSE_NONET forbids network
        // access while parsing.
        std::unique_ptr<xmlDoc, DocFree> doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()),
                                                           nullptr, nullptr, XML_PARSE_NONET));
        ASSERT_NE(doc, nullptr) << c.label;
        const xmlNode* d = first_element_named(xmlDocGetRootElement(doc.get()), "d");
        // Stops the test here, so that get_attr is not handed a null node.
        ASSERT_NE(d, nullptr) << c.label;
        EXPECT_EQ(get_attr(d, "A"), c.expected) << c.label;
        // The fallback replaces only an absent setting. An empty attribute still gives the empty
        // string.
        EXPECT_EQ(get_attr(d, "A", "fallback"), c.expected.value_or("fallback")) << c.label;
    }
}

// ---------------------------------------------------------------------------
// Reading whole presets

TEST(ParseXmpParams, GlobalNumbers) {
    // The comparison covers the whole struct, so it also shows that Contrast="abc" is dropped
    // without an error and that no other entry gets set.
    PresetParams expected;
    expected.exposure2012 = 1.0;
    expected.saturation = -5.0;
    EXPECT_EQ(parse_xmp_params(preset(R"(crs:Exposure2012="+1.00" crs:Contrast="abc")",
                                      "<crs:Saturation> -5 </crs:Saturation>")),
              expected);

    // The attribute is chosen before its text is read as a number. An empty attribute therefore
    // leaves Contrast absent, although the element beside it holds a usable 20.
    const struct {
        const char* label;
        std::string_view attributes;
        std::string_view body;
        std::optional<double> contrast;
    } cases[] = {
        {"attribute wins", R"(crs:Contrast="10")", "<crs:Contrast>20</crs:Contrast>", 10.0},
        {"empty attribute hides the element", R"(crs:Contrast="")",
         "<crs:Contrast>20</crs:Contrast>", std::nullopt},
        {"element", "", "<crs:Contrast>\n 20 \n</crs:Contrast>", 20.0},
        {"infinity is not a number", R"(crs:Contrast="inf")", "", std::nullopt},
        {"overflow is not a number", R"(crs:Contrast="1e999")", "", std::nullopt},
        {"nan is not a number", R"(crs:Contrast="nan")", "", std::nullopt},
        {"Contrast2012 is another setting", R"(crs:Contrast2012="30")", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_xmp_params(preset(c.attributes, c.body)).contrast, c.contrast) << c.label;
    }
}

TEST(ParseXmpParams, PresetWithoutSettingsHasEveryEntryAbsent) {
    // Neither of these two settings has an entry in PresetParams, so the result must equal a
    // default-constructed one.
    EXPECT_EQ(parse_xmp_params(preset(R"(crs:Version="15.4" crs:Temperature="5000")")),
              PresetParams{});
}

TEST(ParseXmpParams, CurveSlots) {
    // Curve texts count from 0 to 255 and points are stored from 0 to 1: "0, 0, 255, 128" becomes
    // (0, 0) and (1, 128/255). The two curves differ in their end point, so a result shows which
    // setting it came from.
    const CurvePoints half{{0.0, 0.0}, {1.0, 128.0 / 255}};
    const CurvePoints quarter{{0.0, 0.0}, {1.0, 64.0 / 255}};
    // Each slot tries its ToneCurvePV2012 name first and takes the older ToneCurve name only if
    // the first gives no text or empty text. In the first row the line break before <rdf:Seq> is
    // text, so it decides, and the master curve is set without points. In the second row nothing
    // stands before <rdf:Seq>, so ToneCurve is used. Empty text is treated differently here than
    // for Contrast, where it ends the lookup.
    const struct {
        const char* label;
        std::string_view attributes;
        std::string_view body;
        // Empty when no slot is set at all. A master curve whose text gives no points is still
        // set, as an empty list, but a channel in that state stays unset, so "junk" for red alone
        // leaves the whole optional empty.
        std::optional<ToneCurves> expected;
    } cases[] = {
        {"indented rdf:Seq decides and gives no points", R"(crs:ToneCurve="0, 0, 255, 128")",
         "\n <crs:ToneCurvePV2012>\n  <rdf:Seq>\n   <rdf:li>0, 0</rdf:li>\n   <rdf:li>255, "
         "64</rdf:li>\n  </rdf:Seq>\n </crs:ToneCurvePV2012>\n",
         ToneCurves{.master = CurvePoints{}}},
        {"rdf:Seq without own text falls back to ToneCurve", R"(crs:ToneCurve="0, 0, 255, 128")",
         "<crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li><rdf:li>255, 64</rdf:li></rdf:Seq>"
         "</crs:ToneCurvePV2012>",
         ToneCurves{.master = half}},
        {"ToneCurve alone", "", "<crs:ToneCurve>0, 0, 255, 128</crs:ToneCurve>",
         ToneCurves{.master = half}},
        {"empty ToneCurvePV2012 does not decide",
         R"(crs:ToneCurvePV2012="" crs:ToneCurve="0, 0, 255, 128")", "",
         ToneCurves{.master = half}},
        {"ToneCurvePV2012 first", R"(crs:ToneCurvePV2012="0, 0, 255, 64")",
         "<crs:ToneCurve>0, 0, 255, 128</crs:ToneCurve>", ToneCurves{.master = quarter}},
        {"master without points is set", R"(crs:ToneCurvePV2012="0, x")",
         "<crs:ToneCurve>0, 0, 255, 128</crs:ToneCurve>", ToneCurves{.master = CurvePoints{}}},
        {"channel without points stays unset and ends the lookup",
         R"(crs:ToneCurvePV2012Red="junk" crs:ToneCurveRed="0, 0, 255, 128")", "", std::nullopt},
        {"channel from ToneCurve<Colour>", "",
         "<crs:ToneCurveGreen>0, 0, 255, 128</crs:ToneCurveGreen>", ToneCurves{.green = half}},
        {"channel from ToneCurvePV2012<Colour> first",
         R"(crs:ToneCurvePV2012Blue="0, 0, 255, 64" crs:ToneCurveBlue="0, 0, 255, 128")", "",
         ToneCurves{.blue = quarter}},
        {"all slots",
         R"(crs:ToneCurvePV2012="0, 0, 255, 128" crs:ToneCurvePV2012Red="0, 0, 255, 64")"
         R"( crs:ToneCurvePV2012Green="0, 0, 255, 128" crs:ToneCurveBlue="0, 0, 255, 64")",
         "", ToneCurves{.master = half, .red = quarter, .green = half, .blue = quarter}},
        {"no curve settings", R"(crs:Contrast="5")", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_xmp_params(preset(c.attributes, c.body)).curves, c.expected) << c.label;
    }
}

TEST(ParseXmpParams, Bands) {
    using Hsl = std::map<std::string, HslAdjustment>;
    // Comparing whole maps also proves that bands the preset does not mention get no entry. The
    // keys are lower-case band names.
    EXPECT_EQ(parse_xmp_params(preset(R"(crs:LuminanceAdjustmentBlue="-20")")).hsl,
              (Hsl{{"blue", {.lum = -20.0}}}));
    // The three orange settings, two attributes and one element, must meet in a single map entry,
    // while magenta gets its own with just the hue given.
    EXPECT_EQ(
        parse_xmp_params(
            preset(R"(crs:HueAdjustmentOrange="+5" crs:SaturationAdjustmentOrange="0")"
                   R"( crs:HueAdjustmentMagenta="-100")",
                   "<crs:LuminanceAdjustmentOrange> 1.5 </crs:LuminanceAdjustmentOrange>"))
            .hsl,
        (Hsl{{"orange", {.hue = 5.0, .sat = 0.0, .lum = 1.5}}, {"magenta", {.hue = -100.0}}}));
}

// Bands are stricter than the global numbers: Contrast="abc" merely leaves Contrast absent, but
// the same text in a band setting makes parse_xmp_params throw. An empty attribute counts as a bad
// value here, not as a missing one.
TEST(ParseXmpParams, BandValueThatIsNotANumberFailsThePreset) {
    const struct {
        std::string_view attributes;
        std::string_view body;
        std::string_view setting;
    } cases[] = {
        {R"(crs:HueAdjustmentRed="")", "", "HueAdjustmentRed"},
        {R"(crs:SaturationAdjustmentAqua="abc")", "", "SaturationAdjustmentAqua"},
        {R"(crs:LuminanceAdjustmentGreen="inf")", "", "LuminanceAdjustmentGreen"},
        {R"(crs:HueAdjustmentPurple="1e999")", "", "HueAdjustmentPurple"},
        {"", "<crs:SaturationAdjustmentMagenta>x</crs:SaturationAdjustmentMagenta>",
         "SaturationAdjustmentMagenta"},
    };
    for (const auto& c : cases) {
        try {
            parse_xmp_params(preset(c.attributes, c.body));
            // Reached only if nothing was thrown. ADD_FAILURE does not leave the test, so the
            // remaining rows still run.
            ADD_FAILURE() << c.setting << " did not fail";
        } catch (const Error& e) {
            // The message has to name the setting, so that a user can find the bad value in the
            // preset.
            EXPECT_NE(std::string_view(e.what()).find(c.setting), std::string_view::npos)
                << e.what();
        }
    }
}

TEST(ParseXmpParams, SettingsElementIsTheFirstDescriptionElseTheRoot) {
    // Settings are read from one element and are not merged across several. In the first row
    // Exposure2012="3" sits on the second Description and must stay absent. A Description nested
    // inside the chosen one does not lend its attributes either, since attributes count only on
    // the settings element itself. In the last row q:Description belongs to another namespace, so
    // the root is used and its child element supplies Contrast.
    const struct {
        const char* label;
        // A complete document, because these rows vary the very structure that preset() fixes.
        std::string document;
        std::optional<double> contrast;
        std::optional<double> exposure;
    } cases[] = {
        {"first of two Descriptions",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF " NS_DECLS ">"
         "<rdf:Description crs:Contrast=\"1\"/>"
         "<rdf:Description crs:Contrast=\"2\" crs:Exposure2012=\"3\"/></rdf:RDF></x:xmpmeta>",
         1.0, std::nullopt},
        {"document order across depths",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" " NS_DECLS ">"
         "<a><b><rdf:Description crs:Contrast=\"1\"/></b></a>"
         "<rdf:RDF><rdf:Description crs:Contrast=\"2\"/></rdf:RDF></x:xmpmeta>",
         1.0, std::nullopt},
        {"attributes of a nested Description are not settings",
         "<rdf:RDF " NS_DECLS "><rdf:Description crs:Exposure2012=\"1\"><crs:Look>"
         "<rdf:Description crs:Contrast=\"9\"/></crs:Look></rdf:Description></rdf:RDF>",
         std::nullopt, 1.0},
        {"no Description: the root",
         "<crs:Settings " NS_DECLS " crs:Contrast=\"7\"><crs:Exposure2012>-1</crs:Exposure2012>"
         "</crs:Settings>",
         7.0, -1.0},
        {"Description of another namespace",
         "<r " NS_DECLS " xmlns:q=\"http://example.com/\"><q:Description crs:Exposure2012=\"1\"/>"
         "<crs:Contrast>5</crs:Contrast></r>",
         5.0, std::nullopt},
    };
    for (const auto& c : cases) {
        const PresetParams params = parse_xmp_params(c.document);
        EXPECT_EQ(params.contrast, c.contrast) << c.label;
        EXPECT_EQ(params.exposure2012, c.exposure) << c.label;
    }
}

TEST(LoadXmpParams, ReadsTheFile) {
    ScratchFolder scratch;
    // Starts with a UTF-8 byte order mark, which must not disturb the XML declaration after it.
    const std::string text =
        "\xEF\xBB\xBF" +
        preset(R"(crs:Exposure2012="0.5")", "<crs:ToneCurve>0, 0, 255, 255</crs:ToneCurve>");
    const std::string path = scratch.file("Warm Film.xmp");
    replace_file(path, text);
    const PresetParams params = load_xmp_params(path);
    // Loading has to give the same result as parsing the same bytes from memory. The check after
    // it rules out that both sides agree only because both are empty.
    EXPECT_EQ(params, parse_xmp_params(text));
    EXPECT_EQ(params.exposure2012, 0.5);
}

// ---------------------------------------------------------------------------
// Failures

std::string failure_of(const std::string& path) {
    // Returns the message of the Error that loading throws, or an empty string if the file loads.
    // Exceptions of other types pass through and fail the calling test.
    try {
        load_xmp_params(path);
    } catch (const Error& e) {
        return e.what();
    }
    return {};
}

TEST(LoadXmpParams, UnreadableOrMalformedFilesFail) {
    ScratchFolder scratch;
    // A path that exists but is a directory, so a mere existence check would not catch it.
    std::filesystem::create_directory(scratch.file("folder.xmp"));
    replace_file(scratch.file("empty.xmp"), "");
    // The first 120 characters end inside the crs namespace declaration, in the middle of an
    // attribute value.
    replace_file(scratch.file("unclosed.xmp"), preset("").substr(0, 120));
    replace_file(scratch.file("garbage.xmp"), "not xml at all");
    // Each element is well formed, but an XML document may have only one root.
    replace_file(scratch.file("two roots.xmp"), "<a/><b/>");
    // The first name is deliberately not created above.
    for (const char* name : {"missing.xmp", "folder.xmp", "empty.xmp", "unclosed.xmp",
                             "garbage.xmp", "two roots.xmp"}) {
        const std::string path = scratch.file(name);
        EXPECT_FALSE(failure_of(path).empty()) << name;
    }
    // The message must include the file name.
    EXPECT_NE(failure_of(scratch.file("missing.xmp")).find("missing.xmp"), std::string::npos);
}

// Hostile documents: entity expansion and external entities. Each must fail cleanly
// without ever opening the file that the document points at.
TEST(LoadXmpParams, DoctypeIsRefusedAndOtherFilesAreNeverRead) {
    ScratchFolder scratch;
    const std::string secret = scratch.file("secret.txt");
    // The content has two marks to look for in error messages: a number that would be a valid
    // exposure, and a distinctive word.
    replace_file(secret, "0.125 quenmoor-canary");
#ifndef _WIN32
    // An old access time that any read of the file would move on.
    const timespec times[2] = {{978307200, 0}, {0, UTIME_NOW}};
    // The first time is the access time, the second the modification time. Setting the
    // modification to now matters on Linux mounts with relatime, where a read updates the access
    // time if it is not later than the modification time.
    ASSERT_EQ(::utimensat(AT_FDCWD, secret.c_str(), times, 0), 0);
#endif

    // Each entity repeats the previous one ten times: a is 10 characters, b is 100, and i would
    // expand to 10^9. The document itself stays tiny.
    const std::string laughs =
        "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d "
        "\"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
        "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\"><!ENTITY f "
        "\"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">"
        "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\"><!ENTITY h "
        "\"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">"
        "<!ENTITY i \"&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;\">]>";
    // The first document declares no entity at all, so the DOCTYPE alone must be enough for
    // refusal. The others add nested entities, an external entity given as a file URL and as a
    // plain path, an external parameter entity, and an external subset.
    const std::string documents[] = {
        "<!DOCTYPE x:xmpmeta>" + preset(R"(crs:Contrast="5")"),
        laughs + preset("", "<crs:ToneCurve>&i;</crs:ToneCurve>"),
        "<!DOCTYPE x [<!ENTITY s SYSTEM \"file://" + secret + "\">]>" +
            preset("", "<crs:Exposure2012>&s;</crs:Exposure2012>"),
        "<!DOCTYPE x [<!ENTITY s SYSTEM \"" + secret + "\">]>" +
            preset("", "<crs:Exposure2012>&s;</crs:Exposure2012>"),
        "<!DOCTYPE x [<!ENTITY % p SYSTEM \"" + secret + "\"> %p;]>" + preset(""),
        "<!DOCTYPE x SYSTEM \"" + secret + "\">" + preset(""),
    };
    for (const std::string& document : documents) {
        const std::string path = scratch.file("hostile.xmp");
        replace_file(path, document);
        const std::string failure = failure_of(path);
        // Requires the refusal to be about the DOCTYPE. A general parse error would also be a
        // failure, but would not show that this rule was applied.
        EXPECT_NE(failure.find("DOCTYPE"), std::string::npos) << document << "\n" << failure;
        // Error messages must not repeat content of the file that the documents point at.
        EXPECT_EQ(failure.find("canary"), std::string::npos) << failure;
        EXPECT_EQ(failure.find("0.125"), std::string::npos) << failure;
    }

#ifdef _WIN32
    // The message checks above have already run, and a failure among them still fails the test
    // despite the skip.
    GTEST_SKIP() << "Windows records access times late, if at all: no read can be seen";
#else
    struct stat after {};
    // Must come before the read_file call below, which may itself move the access time. Asking for
    // a file's status does not count as reading it.
    ASSERT_EQ(::stat(secret.c_str(), &after), 0);
    // Only meaningful where reads move the access time: check that with a read of our own.
    read_file(secret);
    struct stat calibration {};
    ASSERT_EQ(::stat(secret.c_str(), &calibration), 0);
    // If even a certain read leaves the time unchanged, an unchanged time after the loads proves
    // nothing.
    if (calibration.st_atim.tv_sec == times[0].tv_sec) {
        GTEST_SKIP() << "this file system does not record reads in the access time";
    }
    // Compares the time sampled before our own read with the old one set at the start. Whole
    // seconds are enough, because that time lies far in the past.
    EXPECT_EQ(after.st_atim.tv_sec, times[0].tv_sec) << "a hostile preset read " << secret;
#endif
}

// ---------------------------------------------------------------------------
// Curve texts

TEST(ParseCurvePoints, Examples) {
    constexpr double mid = 128.0 / 255;
    // Commas and whitespace both separate. Tokens that are not numbers are dropped before pairing,
    // so "0, 0, nan, 5, inf, 6, 255, 255" pairs 5 with 6. An odd count or fewer than two points
    // gives no curve. Values are limited to 0 to 255, which turns "300, -5" into (1, 0). Points
    // are ordered by x, and where the text has none at x 0 or 255, (0, 0) or (1, 1) is added:
    // "128,140 64,50" becomes four points.
    const struct {
        std::string_view text;
        std::optional<CurvePoints> expected;
    } cases[] = {
        {"0, 0, 64, 50, 192, 210, 255, 255",
         CurvePoints{{0, 0}, {64.0 / 255, 50.0 / 255}, {192.0 / 255, 210.0 / 255}, {1, 1}}},
        {"128,140 64,50",
         CurvePoints{{0, 0}, {64.0 / 255, 50.0 / 255}, {128.0 / 255, 140.0 / 255}, {1, 1}}},
        {"0, 0, 300, -5", CurvePoints{{0, 0}, {1, 0}}},
        {"0, 0, 255", std::nullopt},
        {"0, x, 255", std::nullopt},
        {"", std::nullopt},
        {" \n\t ", std::nullopt},
        {"0, 0", std::nullopt},
        {"\n  0 ,, 10\t255,\r\n245  ", CurvePoints{{0, 10.0 / 255}, {1, 245.0 / 255}}},
        {"+1e2, 5e1, junk, 255, 255", CurvePoints{{0, 0}, {100.0 / 255, 50.0 / 255}, {1, 1}}},
        {"0, 0, nan, 5, inf, 6, 255, 255", CurvePoints{{0, 0}, {5.0 / 255, 6.0 / 255}, {1, 1}}},
        {"0, 0, 1e999, 5, 255, 255", std::nullopt},  // five numbers once the overflow is dropped
        {"10, 20, 200, 180",
         CurvePoints{{0, 0}, {10.0 / 255, 20.0 / 255}, {200.0 / 255, 180.0 / 255}, {1, 1}}},
        // Points sharing an x keep their order in the text.
        {"0, 0, 128, 200, 128, 50, 255, 255",
         CurvePoints{{0, 0}, {128.0 / 255, 200.0 / 255}, {128.0 / 255, 50.0 / 255}, {1, 1}}},
        // Also past 16 points, where an unstable sort stops keeping equal x in order.
        {"0, 0, 128, 1, 128, 2, 128, 3, 128, 4, 128, 5, 128, 6, 128, 7, 128, 8, "
         "128, 9, 128, 10, 128, 11, 128, 12, 128, 13, 128, 14, 128, 15, 255, 255",
         CurvePoints{{0, 0},
                     {mid, 1.0 / 255},
                     {mid, 2.0 / 255},
                     {mid, 3.0 / 255},
                     {mid, 4.0 / 255},
                     {mid, 5.0 / 255},
                     {mid, 6.0 / 255},
                     {mid, 7.0 / 255},
                     {mid, 8.0 / 255},
                     {mid, 9.0 / 255},
                     {mid, 10.0 / 255},
                     {mid, 11.0 / 255},
                     {mid, 12.0 / 255},
                     {mid, 13.0 / 255},
                     {mid, 14.0 / 255},
                     {mid, 15.0 / 255},
                     {1, 1}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_curve_points(c.text), c.expected) << '"' << c.text << '"';
    }
}

}  // namespace
}  // namespace sorvane
