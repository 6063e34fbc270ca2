// Colour indexes of the body frames that the body palettes recolour.
#pragma once

static const int BODY_TUNIC[3] = {154, 155, 170};   // shadow, base, light
static const int BODY_TROUSERS[3] = {52, 55, 58};   // shadow, base, light
static const int BODY_BOOTS[2] = {49, 51};          // shadow, base
static const int BODY_BELT = 50;
