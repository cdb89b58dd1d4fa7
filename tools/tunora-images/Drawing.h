#pragma once

#include <QImage>
#include <QString>

// Shared by the drawings of tunora-images.
QImage blankPicture(int width, int height);
bool savePicture(const QImage& image, const QString& folder, const QString& name);

// The marks of the sign-in, profile and user pages.
bool drawSocialPictures(const QString& folder);
// The song page's bar marks and its hint after publishing.
bool drawSongPagePictures(const QString& folder);
