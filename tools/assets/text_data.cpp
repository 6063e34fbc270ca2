// Text tables the client reads: the credits and the other data/ files.
#include "assets.h"

void build_text_data(AssetContext &) {}
