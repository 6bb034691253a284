#pragma once
// Maps a virtual-key code to the game's key code (arrows, Insert, Page keys
// and Delete become negative codes; the numeric pad and punctuation keys
// become their characters; everything else passes unchanged).
int MapVirtualKey(int vk);
