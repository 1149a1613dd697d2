/*
 * Numbers one application icon and two frame icons as distinct resources.
 */
#pragma once

#define IDI_APPLICATION_ICON 1
#define IDI_FRAME_1 2
#define IDI_FRAME_2 3
