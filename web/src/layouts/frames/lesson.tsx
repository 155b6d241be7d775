import { frameWith, type Frame } from '../pageLayout';
import LessonHeaderLayout from '../LessonHeaderLayout';

export const lessonFrame: Frame = (page) => <LessonHeaderLayout>{page}</LessonHeaderLayout>;

export const withLessonLayout = frameWith('lesson', lessonFrame);
