// Camera Raw develop presets: XMP (RDF/XML) documents whose settings live in the
// crs namespace on the first rdf:Description, either as attributes or as elements:
//
//   <x:xmpmeta><rdf:RDF><rdf:Description crs:Exposure2012="+0.50" ...>
//     <crs:ToneCurvePV2012><rdf:Seq><rdf:li>0, 0</rdf:li>...</rdf:Seq></crs:ToneCurvePV2012>
//   </rdf:Description></rdf:RDF></x:xmpmeta>
//
// Tone curves are texts of numbers "x, y, x, y, ..." on a 0-255 scale.
//
// Presets come from anywhere, so documents are parsed with no network access and
// no DTD at all: a DOCTYPE is refused outright, which rules out entity expansion
// (billion laughs) and external entities reading local files.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>

#include "file_io.hpp"
#include "sorvane/engine.hpp"
#include "text_util.hpp"
#include "xmp_lookup.hpp"

namespace sorvane {
namespace {

bool text_is(const xmlChar* text, std::string_view expected) {
    return text != nullptr && std::string_view(reinterpret_cast<const char*>(text)) == expected;
}

bool qualified_name_is(const xmlNs* ns, const xmlChar* name, std::string_view expected_ns,
                       std::string_view expected_name) {
    return ns != nullptr && text_is(ns->href, expected_ns) && text_is(name, expected_name);
}

bool is_named(const xmlNode* node, std::string_view ns, std::string_view name) {
    return node->type == XML_ELEMENT_NODE && qualified_name_is(node->ns, node->name, ns, name);
}

// First element named ns:name strictly below `top`, in document order.
const xmlNode* first_descendant(const xmlNode* top, std::string_view ns, std::string_view name) {
    const xmlNode* node = top->children;
    while (node != nullptr) {
        if (is_named(node, ns, name)) {
            return node;
        }
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node == top) {
                return nullptr;
            }
        }
        if (node != nullptr) {
            node = node->next;
        }
    }
    return nullptr;
}

// Character data before the element's first child element.
std::string own_text(const xmlNode* element) {
    std::string text;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) {
            break;
        }
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
            child->content != nullptr) {
            text += reinterpret_cast<const char*>(child->content);
        }
    }
    return text;
}

std::string attribute_value(const xmlAttr* attr) {
    xmlChar* value = xmlNodeListGetString(attr->doc, attr->children, 1);
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

void refuse_doctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
    parser->_private = parser;  // marks the refusal for parse_document
    xmlStopParser(parser);
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct ParserFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;

void init_xml_library() {
    // libxml2 must be initialised once before threads use it.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

DocPtr parse_document(std::string_view bytes) {
    init_xml_library();
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        throw Error("document XML trop volumineux");
    }
    std::unique_ptr<xmlParserCtxt, ParserFree> ctxt(xmlNewParserCtxt());
    if (!ctxt) {
        throw Error("mémoire insuffisante pour lire le document XML");
    }
    ctxt->sax->internalSubset = refuse_doctype;
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    DocPtr doc(xmlCtxtReadMemory(ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr,
                                 nullptr, options));
    if (ctxt->_private != nullptr) {
        throw Error("document XML refusé : les déclarations DOCTYPE ne sont pas acceptées");
    }
    if (!doc || !ctxt->wellFormed) {
        const xmlError* err = xmlCtxtGetLastError(ctxt.get());
        std::string detail = err != nullptr && err->message != nullptr
                                 ? std::string(trim_ascii_space(err->message))
                                 : "document vide ou illisible";
        const int line = err != nullptr ? err->line : 0;
        throw Error("XML mal formé" + (line > 0 ? " (ligne " + std::to_string(line) + ")" : "") +
                    " : " + detail);
    }
    if (xmlDocGetRootElement(doc.get()) == nullptr) {
        throw Error("XML mal formé : aucun élément racine");
    }
    return doc;
}

std::optional<double> find_number(const xmlNode* desc, std::string_view name) {
    const auto text = get_attr(desc, name);
    return text ? parse_number(*text) : std::nullopt;
}

// The first of the names whose setting gives a non-empty text decides the curve.
std::optional<std::optional<CurvePoints>> find_curve(const xmlNode* desc, std::string_view suffix) {
    for (const std::string_view prefix : {"ToneCurvePV2012", "ToneCurve"}) {
        const auto text = get_attr(desc, std::string(prefix) + std::string(suffix));
        if (text && !text->empty()) {
            return parse_curve_points(*text);
        }
    }
    return std::nullopt;
}

std::optional<ToneCurves> read_curves(const xmlNode* desc) {
    ToneCurves curves;
    bool any = false;
    if (auto master = find_curve(desc, "")) {
        curves.master = master->value_or(CurvePoints{});
        any = true;
    }
    const std::pair<std::string_view, std::optional<CurvePoints> ToneCurves::*> channels[] = {
        {"Red", &ToneCurves::red}, {"Green", &ToneCurves::green}, {"Blue", &ToneCurves::blue}};
    for (const auto& [colour, slot] : channels) {
        if (auto curve = find_curve(desc, colour); curve && *curve) {
            curves.*slot = std::move(**curve);
            any = true;
        }
    }
    return any ? std::optional(std::move(curves)) : std::nullopt;
}

std::optional<std::map<std::string, HslAdjustment>> read_bands(const xmlNode* desc) {
    const std::pair<std::string_view, std::optional<double> HslAdjustment::*> components[] = {
        {"HueAdjustment", &HslAdjustment::hue},
        {"SaturationAdjustment", &HslAdjustment::sat},
        {"LuminanceAdjustment", &HslAdjustment::lum}};
    std::map<std::string, HslAdjustment> bands;
    for (const Band& band : kBands) {
        HslAdjustment adjustment;
        bool any = false;
        for (const auto& [prefix, slot] : components) {
            const std::string name = std::string(prefix) + std::string(band.setting);
            const auto text = get_attr(desc, name);
            if (!text) {
                continue;
            }
            const auto value = parse_number(*text);
            if (!value) {
                throw Error("valeur non numérique pour crs:" + name + " : \"" + *text + "\"");
            }
            adjustment.*slot = *value;
            any = true;
        }
        if (any) {
            bands.emplace(band.key, adjustment);
        }
    }
    return bands.empty() ? std::nullopt : std::optional(std::move(bands));
}

}  // namespace

std::optional<std::string> get_attr(const xmlNode* desc, std::string_view name,
                                    std::optional<std::string> fallback) {
    for (const xmlAttr* attr = desc->properties; attr != nullptr; attr = attr->next) {
        if (qualified_name_is(attr->ns, attr->name, NS.crs, name)) {
            return attribute_value(attr);
        }
    }
    if (const xmlNode* element = first_descendant(desc, NS.crs, name)) {
        std::string text = own_text(element);
        if (!text.empty()) {
            return text;
        }
    }
    return fallback;
}

std::optional<CurvePoints> parse_curve_points(std::string_view text) {
    std::vector<double> numbers;
    std::size_t i = 0;
    const auto is_separator = [](char c) { return c == ',' || is_ascii_space(c); };
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && !is_separator(text[i])) {
            ++i;
        }
        if (i > start) {
            if (auto value = parse_number(text.substr(start, i - start))) {
                numbers.push_back(*value);
            }
        }
    }
    if (numbers.size() < 4 || numbers.size() % 2 != 0) {
        return std::nullopt;
    }
    CurvePoints points;
    points.reserve(numbers.size() / 2 + 2);
    for (std::size_t k = 0; k < numbers.size(); k += 2) {
        points.push_back({std::clamp(numbers[k], 0.0, 255.0) / 255.0,
                          std::clamp(numbers[k + 1], 0.0, 255.0) / 255.0});
    }
    // Stable: points sharing an x keep their order in the text, so the last one
    // written is the one that counts at that x.
    std::stable_sort(points.begin(), points.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.x < b.x; });
    if (points.front().x > 0.0) {
        points.insert(points.begin(), {0.0, 0.0});
    }
    if (points.back().x < 1.0) {
        points.push_back({1.0, 1.0});
    }
    return points;
}

PresetParams parse_xmp_params(std::string_view document) {
    const DocPtr doc = parse_document(document);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    const xmlNode* desc = first_descendant(root, NS.rdf, "Description");
    if (desc == nullptr) {
        desc = root;
    }
    PresetParams params;
    params.exposure2012 = find_number(desc, "Exposure2012");
    params.contrast = find_number(desc, "Contrast");
    params.saturation = find_number(desc, "Saturation");
    params.curves = read_curves(desc);
    params.hsl = read_bands(desc);
    return params;
}

PresetParams load_xmp_params(const std::string& path) {
    return parse_xmp_params(read_file(path));
}

}  // namespace sorvane
