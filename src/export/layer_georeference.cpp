/*
 * Builds the texts of the world and .aux.xml files that go beside each picture, and deletes
 * regular files of those names that the current run did not list. Sidecars are only returned here,
 * not written; the removal takes such a list and treats any name missing from it as stale.
 */
#include "layer_georeference.h"

#include <unistd.h>

#include <algorithm>

#include <sys/stat.h>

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
        sidecars.push_back({world_file_name(picture), world, ""});
        // Without a CRS text a picture gets its world file alone: two pictures give two entries
        // instead of four.
        if (!crs.empty())
            sidecars.push_back({aux_xml_file_name(picture), crs, ""});
    }
    return sidecars;
}

void remove_stale_sidecars(const std::string& folder, const std::vector<std::string>& pictures,
                           const std::vector<LayerSidecar>& written)
{
    for (const std::string& picture : pictures)
        for (const std::string& name : {world_file_name(picture), aux_xml_file_name(picture)}) {
            // Names are compared whole, without the folder; an empty `written` leaves both names
            // of each picture up for removal.
            if (std::any_of(written.begin(), written.end(), [&](const LayerSidecar& s) { return s.name == name; }))
                continue;
            const std::string path = folder + "/" + name;
            struct stat found {};
            // lstat does not follow links, so a symbolic link or directory of that name stays, and
            // an absent file is passed over.
            if (::lstat(path.c_str(), &found) == 0 && S_ISREG(found.st_mode))
                ::unlink(path.c_str());
        }
}
