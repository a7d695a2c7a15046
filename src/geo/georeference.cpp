#include "georeference.h"

std::optional<GeoReference> read_georeference_beside(const std::string&, std::vector<std::string>&) {
    return std::nullopt; // the sidecars' reader is still to come
}
