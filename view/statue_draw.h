// Statue drawing: every placed model of the track in a lit pass and an
// additive environment pass, with texture, normal-map, specular-map and
// program changes only where a statue differs from the one before.
// Viewer-facing statues (cut-outs) turn to face a camera that is far enough
// away; closer, they keep the orientation they last had.
#pragma once

struct statue;

// Draws every statue for the camera at eye (lit pass, then environment).
void statue_draw_all(const float eye[3]);
// Draws one statue: pass 0 lit, 1 environment-mapped.
void statue_draw(statue *s, const float eye[3], int pass);
// 1 when the statue is culled by the model detail at this camera.
int statue_culled(const statue *s, const float eye[3], float model_detail);
// Turns a viewer-facing statue toward eye when far enough (lod bias and
// scale as set at start-up); 1 when its orientation was rebuilt.
int statue_face_viewer(statue *s, const float eye[3], float lod_bias, float lod_scale);
