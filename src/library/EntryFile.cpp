#include "library/EntryFile.h"

#include "library/RecordingSource.h"
#include "library/fileAttributeExtension.h"
#include "platform/fileNames.h"

namespace tetrapan {

EntryFile EntryFile::lookAt(const QString& path)
{
    EntryFile file;
    const RecordingSource::EntryFields fields = RecordingSource::entryFields(path);
    file.camera = fields.camera;
    file.recordingFiles = fields.recordingFiles;
    const QString resolved = fileAttributeExtension::resolveAliasFileWithPath(fields.filePath);
    file.filePath = resolved.isNull() ? fields.filePath : resolved;
    const QString name = fileAttributeExtension::displayNameAtPath(file.filePath);
    file.title = file.camera.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(file.camera, name);
    const fileNames::Facts facts = fileNames::facts(file.filePath);
    file.exists = facts.exists;
    file.isFolder = facts.isFolder;
    if (facts.exists) {
        file.size = facts.isFile ? facts.size : 0;
        file.date = facts.modified;
    }
    return file;
}

} // namespace tetrapan
