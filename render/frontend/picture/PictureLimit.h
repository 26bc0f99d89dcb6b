#pragma once
// Whether a picture's size fits what the 32-bit server takes, told from its
// header before Wine starts, in the words of the refusal.
#include <string>

#include "render/frontend/picture/PictureHeader.h"

namespace frontend {

// Empty when width x height x planes fits the protocol's limit, else why not
// ("is 30000 x 30000 pixels (900.0 megapixels) with 3 planes: too large ...").
std::string SizeProblem(const PictureHeader& header);

}  // namespace frontend
