// GeoPackage tests follow
