// The perspective projection shared by every 3D view, and the view's
// shared records.
#include <GL/gl.h>
#include <math.h>

#include "view/scene.h"

view_extent current_view = {1.428148f, 1.071111f, 640, 480};
camera_state current_camera = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};
scene_settings scene_config = {
    110.0, 0.0f, 0.0f, 0, 10.0f, 8, 0, 0, 50.0f, 0.0f, 1.0f, 0, 0, 0,
};
scene_race scene_world;
scene_hooks scene_hook;

void scene_set_hooks(const scene_hooks *h) { scene_hook = h ? *h : scene_hooks{}; }
render_stats scene_stats;
float scene_draw_alpha = 1.0f;

void scene_extents(double fov, float width, float height, float *half_width, float *half_height)
{
    if (!(fov >= 10.0))
        fov = 10.0; // the setting's range; beyond 180 the tangent breaks
    if (fov > 170.0)
        fov = 170.0;
    double half_angle = fov * M_PI / 360.0;
    float aspect = width * (1.0f / height);
    // The field of view is the horizontal angle of a 4:3 window: wider
    // windows keep its vertical angle, narrower ones its horizontal one.
    if (aspect > 4.0f / 3.0f) {
        *half_height = (float)(0.75 * tan(half_angle));
        *half_width = *half_height * width / height;
    } else {
        *half_width = (float)tan(half_angle);
        *half_height = *half_width * height / width;
    }
}

void scene_set_projection(float width, float height)
{
    if (!(width >= 1.0f) || !(height >= 1.0f))
        width = height = 1.0f; // a minimised window: keep the matrices finite
    glViewport(0, 0, (GLsizei)width, (GLsizei)height);
    scene_extents(scene_config.fov, width, height, &current_view.half_width,
                  &current_view.half_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Given at the near plane of 0.25, hence the extents over 4.
    glFrustum(-current_view.half_width / 4, current_view.half_width / 4,
              -current_view.half_height / 4, current_view.half_height / 4, SCENE_NEAR, SCENE_FAR);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}
