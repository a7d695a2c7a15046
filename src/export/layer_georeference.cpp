#include "layer_georeference.h"

#include "export_texts.h"

std::optional<GeoReference> read_image_georeference(const std::string& image_path)
{
    std::vector<std::string> warnings;
    std::optional<GeoReference> georeference = read_georeference_beside(image_path, warnings);
    for (const std::string& warning : warnings)
        print_refusal(warning);
    return georeference;
}

std::vector<LayerSidecar> picture_sidecars(const GeoReference& georeference, const std::vector<std::string>& pictures)
{
    const std::string world = world_file_text(georeference.transform);
    const std::string crs = aux_xml_text(georeference.crs_wkt);
    std::vector<LayerSidecar> sidecars;
    for (const std::string& picture : pictures) {
        sidecars.push_back({world_file_name(picture), world});
        if (!crs.empty())
            sidecars.push_back({aux_xml_file_name(picture), crs});
    }
    return sidecars;
}
