#include "georeference.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_minixml.h>
#include <cpl_string.h>
#include <gdal_frmts.h>
#include <gdal_priv.h>
#include <ogr_spatialref.h>

namespace {

// Every sidecar names a few numbers or a CRS; a world file this long is
// something else. An .aux.xml may hold statistics and histograms besides.
constexpr size_t WORLD_FILE_LIMIT = 64 * 1024;
constexpr size_t PRJ_LIMIT = 1024 * 1024;
constexpr size_t AUX_XML_LIMIT = 16 * 1024 * 1024;
// How much of a line that is no number the warning quotes.
constexpr size_t QUOTED_BYTES = 40;
const char* const NOT_TAKEN = "; привязка не учтена";

// While a GDAL call runs in this thread: its messages go into `first_failure`
// instead of standard error (the tools print their own one line), and GDAL
// neither reads nor writes .aux.xml files of its own (the sidecars are read
// here, and a file GDAL updates must be the only file it touches).
class QuietGdal {
public:
    QuietGdal()
    {
        CPLPushErrorHandlerEx(&QuietGdal::take, this);
        keep("GDAL_PAM_ENABLED", "NO");
        keep("GDAL_DISABLE_READDIR_ON_OPEN", "EMPTY_DIR");
    }
    ~QuietGdal()
    {
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it)
            CPLSetThreadLocalConfigOption(it->name.c_str(), it->had ? it->value.c_str() : nullptr);
        CPLPopErrorHandler();
    }
    QuietGdal(const QuietGdal&) = delete;
    QuietGdal& operator=(const QuietGdal&) = delete;

    std::string first_failure;

private:
    struct Option {
        std::string name;
        bool had;
        std::string value;
    };
    void keep(const char* name, const char* value)
    {
        const char* before = CPLGetThreadLocalConfigOption(name, nullptr);
        kept_.push_back({name, before != nullptr, before ? before : ""});
        CPLSetThreadLocalConfigOption(name, value);
    }
    static void CPL_STDCALL take(CPLErr kind, CPLErrorNum, const char* message)
    {
        auto* self = static_cast<QuietGdal*>(CPLGetErrorHandlerUserData());
        if (kind >= CE_Failure && self->first_failure.empty() && message)
            self->first_failure = message;
    }
    std::vector<Option> kept_;
};

void register_gtiff()
{
    static std::once_flag registered;
    std::call_once(registered, [] { GDALRegister_GTiff(); });
}

std::string extension_of(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    return path.substr(dot + 1);
}

std::string without_extension(const std::string& path)
{
    const std::string extension = extension_of(path);
    return extension.empty() && (path.empty() || path.back() != '.') ? path
                                                                     : path.substr(0, path.size() - extension.size() - 1);
}

std::string in_case(std::string text, bool upper)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z' && upper)
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z' && !upper)
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A piece of a file's text fit for one line of a message: control bytes and
// whatever is not ASCII as "?", cut to a few dozen bytes.
std::string quoted(std::string_view text)
{
    std::string shown;
    for (const char c : text.substr(0, QUOTED_BYTES)) {
        const auto byte = static_cast<unsigned char>(c);
        shown += byte < 0x20 || byte >= 0x7f ? '?' : c;
    }
    return "«" + shown + (text.size() > QUOTED_BYTES ? "…»" : "»");
}

enum class FileRead { absent, read, failed };

// A sidecar's bytes. A name that is not there, or is no regular file (a
// folder of that name), is no sidecar; one that cannot be read, or is far too
// long for its kind, is a sidecar that failed, with `problem` saying why.
FileRead read_sidecar(const std::string& path, size_t limit, std::string& bytes, std::string& problem)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return FileRead::absent;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        problem = std::string("не читается: ") + std::strerror(errno);
        return FileRead::failed;
    }
    bytes.clear();
    char block[8192];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0 && bytes.size() <= limit)
        bytes.append(block, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        problem = "не читается";
        return FileRead::failed;
    }
    if (bytes.size() > limit) {
        problem = "слишком велик (больше " + std::to_string(limit / 1024) + " КБ)";
        return FileRead::failed;
    }
    return FileRead::read;
}

bool parse_number(std::string_view text, double& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

std::string_view trimmed(std::string_view text)
{
    const char* const blanks = " \t\r\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool usable(const GeoTransform& transform)
{
    for (const double value : transform.gt)
        if (!std::isfinite(value))
            return false;
    const std::array<double, 6>& gt = transform.gt;
    const double area = gt[1] * gt[5] - gt[2] * gt[4];
    return std::isfinite(area) && area != 0.0;
}

std::string wkt_of(const OGRSpatialReference& crs, const char* format)
{
    const char* const options[] = {format, "MULTILINE=NO", nullptr};
    char* text = nullptr;
    std::string wkt;
    if (crs.exportToWkt(&text, options) == OGRERR_NONE && text)
        wkt = text;
    CPLFree(text);
    return wkt;
}

// `crs` read from the WKT the tools keep (canonical_wkt's); false for none or a broken one.
bool crs_of_wkt(const std::string& crs_wkt, OGRSpatialReference& crs)
{
    return !crs_wkt.empty() && crs.importFromWkt(crs_wkt.c_str()) == OGRERR_NONE;
}

// The CRS of `text` as WKT 2, the form kept between the tools; empty when
// the text is no CRS.
std::string canonical_wkt(const std::string& text, bool any_user_input)
{
    OGRSpatialReference crs;
    const OGRErr read = any_user_input
                            ? crs.SetFromUserInput(text.c_str(), OGRSpatialReference::SET_FROM_USER_INPUT_LIMITATIONS_get())
                            : crs.importFromWkt(text.c_str());
    if (read != OGRERR_NONE || crs.IsEmpty())
        return "";
    // Kept only when GDAL reads its own WKT back: an authority code with a quote in it
    // (AUTHORITY["EPSG","43“26"]) comes out unquoted and unreadable, and a CRS kept so would
    // be lost at every later step (no .prj, no .aux.xml) while the import said nothing.
    const std::string wkt = wkt_of(crs, "FORMAT=WKT2_2019");
    OGRSpatialReference again;
    if (!crs_of_wkt(wkt, again))
        return "";
    return wkt;
}

// What the GeoTIFF keys of a TIFF say, read by GDAL from the file alone.
struct InternalGeoreference {
    std::optional<GeoTransform> transform;
    std::string crs_wkt;
};

InternalGeoreference read_geotiff_keys(const std::string& path)
{
    register_gtiff();
    QuietGdal quiet;
    const char* const drivers[] = {"GTiff", nullptr};
    const char* const options[] = {"GEOREF_SOURCES=INTERNAL", nullptr};
    InternalGeoreference found;
    GDALDatasetUniquePtr dataset(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, options));
    if (!dataset)
        return found; // the TIFF reader says what is wrong with the file itself
    GeoTransform transform;
    if (dataset->GetGeoTransform(transform.gt.data()) == CE_None && usable(transform))
        found.transform = transform;
    if (const OGRSpatialReference* crs = dataset->GetSpatialRef())
        found.crs_wkt = wkt_of(*crs, "FORMAT=WKT2_2019");
    return found;
}

// What NAME.aux.xml says: its <GeoTransform> and <SRS>, either may be absent.
struct AuxXml {
    std::optional<GeoTransform> transform;
    std::string crs_wkt;
};

bool parse_aux_xml(const std::string& bytes, AuxXml& found, std::string& problem)
{
    QuietGdal quiet;
    using XmlTree = std::unique_ptr<CPLXMLNode, decltype(&CPLDestroyXMLNode)>;
    const XmlTree tree(CPLParseXMLString(bytes.c_str()), &CPLDestroyXMLNode);
    const CPLXMLNode* pam = tree ? CPLSearchXMLNode(tree.get(), "=PAMDataset") : nullptr;
    if (!pam || bytes.find('\0') != std::string::npos) {
        problem = "не XML-файл GDAL (нет <PAMDataset>)";
        return false;
    }
    if (const char* transform_text = CPLGetXMLValue(pam, "GeoTransform", nullptr)) {
        const CPLStringList numbers(CSLTokenizeStringComplex(transform_text, ",", FALSE, FALSE));
        GeoTransform transform;
        bool read = numbers.size() == 6;
        for (int i = 0; read && i < 6; ++i)
            read = parse_number(trimmed(numbers[i]), transform.gt[static_cast<size_t>(i)]);
        if (!read || !usable(transform)) {
            problem = "в <GeoTransform> не шесть чисел преобразования " + quoted(transform_text);
            return false;
        }
        found.transform = transform;
    }
    if (const char* crs_text = CPLGetXMLValue(pam, "SRS", nullptr)) {
        found.crs_wkt = canonical_wkt(crs_text, true);
        if (found.crs_wkt.empty()) {
            problem = "в <SRS> не система координат " + quoted(crs_text);
            return false;
        }
    }
    return true;
}

}  // namespace

std::string world_file_name(const std::string& path)
{
    const std::string extension = in_case(extension_of(path), false);
    if (extension.size() < 2)
        return without_extension(path) + ".wld";
    return without_extension(path) + "." + extension.front() + extension.back() + "w";
}

std::vector<std::string> world_file_candidates(const std::string& path)
{
    const std::string stem = without_extension(path);
    const std::string extension = in_case(extension_of(path), false);
    std::vector<std::string> kinds;
    if (extension.size() >= 2)
        kinds.push_back(std::string{extension.front(), extension.back(), 'w'});
    if (!extension.empty())
        kinds.push_back(extension + "w");
    kinds.push_back("wld");
    std::vector<std::string> names;
    for (const std::string& kind : kinds)
        for (const bool upper : {false, true})
            if (const std::string name = stem + "." + in_case(kind, upper);
                std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    return names;
}

std::string prj_file_name(const std::string& path) { return without_extension(path) + ".prj"; }

std::string aux_xml_file_name(const std::string& path) { return path + ".aux.xml"; }

// The one place of the half-pixel shift: GDAL's origin is the top-left corner
// of the top-left pixel, a world file's the centre of that pixel.
std::string world_file_text(const GeoTransform& transform)
{
    const std::array<double, 6>& gt = transform.gt;
    const double centre_x = gt[0] + 0.5 * gt[1] + 0.5 * gt[2];
    const double centre_y = gt[3] + 0.5 * gt[4] + 0.5 * gt[5];
    std::string text;
    for (const double value : {gt[1], gt[4], gt[2], gt[5], centre_x, centre_y}) {
        char number[32];
        const auto [end, error] = std::to_chars(number, number + sizeof number, value);
        text.append(number, error == std::errc() ? end : number);
        text += '\n';
    }
    return text;
}

std::optional<GeoTransform> parse_world_file(std::string_view text, std::string& problem)
{
    std::array<double, 6> numbers{};
    size_t count = 0;
    int line_number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++line_number;
        if (line.empty())
            continue;
        if (count == numbers.size()) {
            problem = "чисел больше шести";
            return std::nullopt;
        }
        if (!parse_number(line, numbers[count])) {
            problem = "в строке " + std::to_string(line_number) + " не число: " + quoted(line);
            return std::nullopt;
        }
        ++count;
    }
    if (count < numbers.size()) {
        problem = "чисел " + std::to_string(count) + ", а нужно 6";
        return std::nullopt;
    }
    GeoTransform transform;
    std::array<double, 6>& gt = transform.gt;
    gt[1] = numbers[0];
    gt[4] = numbers[1];
    gt[2] = numbers[2];
    gt[5] = numbers[3];
    gt[0] = numbers[4] - 0.5 * gt[1] - 0.5 * gt[2];
    gt[3] = numbers[5] - 0.5 * gt[4] - 0.5 * gt[5];
    if (!usable(transform)) {
        problem = "пиксель нулевой площади или числа вне предела";
        return std::nullopt;
    }
    return transform;
}

std::optional<GeoReference> read_scan_georeference(const std::string& scan_path, bool tiff,
                                                   std::vector<std::string>& warnings)
{
    bool bad = false;
    std::string bytes;
    std::string problem;
    const auto refuse = [&](const std::string& sidecar) {
        warnings.push_back(sidecar + ": " + problem + NOT_TAKEN);
        bad = true;
    };

    std::optional<GeoTransform> from_world_file;
    for (const std::string& name : world_file_candidates(scan_path)) {
        const FileRead read = read_sidecar(name, WORLD_FILE_LIMIT, bytes, problem);
        if (read == FileRead::absent)
            continue;
        if (read == FileRead::read)
            from_world_file = parse_world_file(bytes, problem);
        if (!from_world_file) {
            problem = "не world-файл: " + problem;
            refuse(name);
        }
        break;
    }
    AuxXml from_aux;
    const std::string aux_name = aux_xml_file_name(scan_path);
    if (const FileRead read = read_sidecar(aux_name, AUX_XML_LIMIT, bytes, problem); read != FileRead::absent)
        if (read == FileRead::failed || !parse_aux_xml(bytes, from_aux, problem))
            refuse(aux_name);
    std::string from_prj;
    const std::string prj_name = prj_file_name(scan_path);
    if (const FileRead read = read_sidecar(prj_name, PRJ_LIMIT, bytes, problem); read != FileRead::absent) {
        if (read == FileRead::read) {
            QuietGdal quiet;
            from_prj = bytes.find('\0') == std::string::npos ? canonical_wkt(bytes, false) : "";
            if (from_prj.empty())
                problem = "не описание системы координат (WKT)";
        }
        if (from_prj.empty())
            refuse(prj_name);
    }
    if (bad)
        return std::nullopt;

    const InternalGeoreference internal = tiff ? read_geotiff_keys(scan_path) : InternalGeoreference{};
    const std::optional<GeoTransform> transform =
        from_aux.transform ? from_aux.transform : internal.transform ? internal.transform : from_world_file;
    if (!transform)
        return std::nullopt;
    GeoReference reference;
    reference.transform = *transform;
    reference.crs_wkt = !from_aux.crs_wkt.empty() ? from_aux.crs_wkt : !internal.crs_wkt.empty() ? internal.crs_wkt : from_prj;
    return reference;
}

std::optional<GeoReference> read_georeference_beside(const std::string& pcx_path, std::vector<std::string>& warnings)
{
    return read_scan_georeference(pcx_path, false, warnings);
}

std::string prj_text(const std::string& crs_wkt)
{
    QuietGdal quiet;
    OGRSpatialReference crs;
    if (!crs_of_wkt(crs_wkt, crs))
        return "";
    std::string wkt = wkt_of(crs, "FORMAT=WKT1");
    if (wkt.empty())
        wkt = wkt_of(crs, "FORMAT=WKT2_2019");
    return wkt.empty() ? wkt : wkt + "\n";
}

std::string aux_xml_text(const std::string& crs_wkt)
{
    QuietGdal quiet;
    OGRSpatialReference crs;
    if (!crs_of_wkt(crs_wkt, crs))
        return "";
    // GDAL reads a picture's CRS with x as the first axis whatever the CRS
    // says, and states that mapping beside the WKT; so does this file.
    crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::string mapping;
    // Appended piece by piece: GCC 12 takes "," + to_string() for an overlapping copy.
    for (const int axis : crs.GetDataAxisToSRSAxisMapping()) {
        if (!mapping.empty())
            mapping += ',';
        mapping += std::to_string(axis);
    }
    const std::string wkt = wkt_of(crs, "FORMAT=WKT2_2019");
    if (wkt.empty())
        return "";
    CPLXMLNode* pam = CPLCreateXMLNode(nullptr, CXT_Element, "PAMDataset");
    CPLXMLNode* srs = CPLCreateXMLElementAndValue(pam, "SRS", wkt.c_str());
    CPLAddXMLAttributeAndValue(srs, "dataAxisToSRSAxisMapping", mapping.c_str());
    char* serialised = CPLSerializeXMLTree(pam);
    std::string text = serialised ? serialised : "";
    CPLFree(serialised);
    CPLDestroyXMLNode(pam);
    return text;
}

bool add_geotiff_keys(const std::string& tiff_path, const GeoReference& reference, std::string& error)
{
    register_gtiff();
    QuietGdal quiet;
    const char* const drivers[] = {"GTiff", nullptr};
    GDALDatasetUniquePtr dataset(GDALDataset::Open(tiff_path.c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE, drivers));
    bool done = dataset != nullptr;
    GeoTransform transform = reference.transform;
    done = done && dataset->SetGeoTransform(transform.gt.data()) == CE_None;
    if (done && !reference.crs_wkt.empty()) {
        OGRSpatialReference crs;
        done = crs_of_wkt(reference.crs_wkt, crs) && dataset->SetSpatialRef(&crs) == CE_None;
    }
    // The keys go into the file when GDAL closes it.
    dataset.reset();
    if (done && quiet.first_failure.empty())
        return true;
    error = quiet.first_failure.empty() ? "GeoTIFF не записан" : quiet.first_failure;
    return false;
}
