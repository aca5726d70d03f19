#pragma once

class Surface;

/// Compacts a surface to the vertices vmin to vmax that its triangles use, renumbering the triangles from
/// vmin. A surface without triangles, or whose range lies outside its vertices, is left as it is.
void TrimVerts(Surface* surf);
