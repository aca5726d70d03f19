#pragma once
// Per-draw fixed-function state from a brush (blend, full-bright, vertex colours, fog, culling, colour) shared
// by mesh, particle, fluid and terrain drawing. The array switches go through Global's caches.

/// Sets the blend function of the brush blends 0 and 1 (alpha), 2 (multiply) and 3 (add); any other blend leaves
/// it as it is.
void SetBlendFunc(int blend);

/// Switches the normal array off for full-bright drawing (fx 1) and on otherwise, through the cache.
void SetFullBright(bool on);

/// Loads the light model's ambient colour: white for full-bright drawing, the world's ambient light otherwise.
void SetAmbientLight(bool full_bright);

/// Switches the colour array and colour material on for vertex colours (fx 2) and off otherwise, through the cache.
void SetVertexColours(bool on);

/// Switches fog off for a brush with fx 8 while fog is on; true when it was, and must come back after the draw.
bool SuspendFog(int fx);

/// Culls back faces unless the brush has fx 16.
void SetCulling(int fx);

/// Turns alpha testing off and sets depth for an entity's draw order: an ordered entity draws without the depth
/// test and writes no depth.
void SetDepthForOrder(int order);

/// Loads ambient and diffuse colour, specular (shine in all four) and shininess 100 on face, and colour as the
/// current colour (not every driver restores it reliably).
void SetMaterialColour(unsigned int face, const float colour[4], float shine);
