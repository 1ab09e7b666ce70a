# Placeholder until the font generator lands: an empty library so the tree builds.
add_library(zentil_romfonts INTERFACE)
