/*
 * Tells each song request which model its answer maps to.
 */
#include "listening/QVSongAPIs.h"

#include "listening/QVVoteModel.h"
#include "model/QVSongModel.h"
#include "model/QVSuccessModel.h"

QVMappedClass QVSongAPI::mappedClass() const { return QVMappedClass::of<QVSongModel>(); }

// For the vote request this turns "song/<id>" into "song/<id>/vote".
QString QVSongActionAPI::apiPath() const { return QVSongAPI::apiPath() + QLatin1Char('/') + action(); }

QVMappedClass QVSongVoteAPI::mappedClass() const { return QVMappedClass::of<QVVoteModel>(); }

QVMappedClass QVSongReportAPI::mappedClass() const { return QVMappedClass::of<QVSuccessModel>(); }
